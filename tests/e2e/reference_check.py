#!/usr/bin/env python3
"""The expected report files agree with the independent reference model."""

import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
model = os.path.join(here, '..', '..', 'tools', 'reference_model.py')
failed = False
for deck in ['container_ship', 'twin_screw', 'single_point', 'smaller_container_ship']:
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(here, 'decks', deck + '.dat'), work)
        subprocess.run([sys.executable, model, deck + '.dat', deck + '.dat'], cwd=work, check=True)
        for kind in ['PRT', 'TMP']:
            got = open(os.path.join(work, 'REF.' + kind), 'rb').read()
            want = open(os.path.join(here, 'expected', deck + '.' + kind), 'rb').read()
            if got != want:
                print('%s.%s differs from the reference model' % (deck, kind))
                failed = True
sys.exit(1 if failed else 0)
