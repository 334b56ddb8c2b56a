"""``python3 -m ornavel_fc COMMAND ...``: see ``python3 -m ornavel_fc --help``."""

import sys

from ._cli import main

if __name__ == "__main__":
    sys.exit(main())
