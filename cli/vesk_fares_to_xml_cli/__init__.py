"""The command-line tool of vesk_fares_to_xml: one feed from a file of fares to a file, streamed,
gzip-compressed on request, checked against its platform's rules on request, and replacing its
target only once it is complete; or a feed document made earlier checked.

    vesk-fares-to-xml google fares.json -o feed.xml.gz --title ... --domain ... \\
        --default-image ... --landing-page ... --report report.json
    vesk-fares-to-xml check google feed.xml.gz
"""
