"""The envelopes of the batch documents, written out once for the tests that build a batch's
expected document from its items."""


def google_document(items, title="T", domain="D"):
    """The Google flight feed around `items`, the items' texts one after another."""
    return (
        '<?xml version="1.0" encoding="UTF-8"?><listings>'
        f'<title>{title}</title><link rel="self" href="{domain}"/>{items}</listings>'
    )


def vp_document(items, title="T", domain="D"):
    """The vacation-package feed around `items`, the items' texts one a line."""
    return (
        '<rss xmlns:g="http://base.google.com/ns/1.0" version="2.0">\n'
        "    <channel>\n"
        f"    <title>{title}</title>\n"
        f'    <link rel="self" href="{domain}"/>\n'
        f"    {items}\n"
        "    </channel>\n"
        "    </rss>"
    )
