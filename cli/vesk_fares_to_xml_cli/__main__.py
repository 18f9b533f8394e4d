"""python -m vesk_fares_to_xml_cli: the same as the vesk-fares-to-xml command."""

import sys

from vesk_fares_to_xml_cli.cli import main

sys.exit(main())
