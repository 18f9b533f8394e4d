"""The command-line tool of vesk_fares_to_xml: one feed from a file of fares to a file, streamed,
gzip-compressed on request, and replacing its target only once it is complete.

    vesk-fares-to-xml google fares.json -o feed.xml.gz --title ... --domain ... \\
        --default-image ... --landing-page ...
"""
