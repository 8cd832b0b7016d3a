#!/usr/bin/env python3
"""The include check on a tiny tree: low <- high <- top, a module inside high's folder that
stands alone, and a module that makes system calls."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'cmake', 'check_includes.py')
TREE = os.path.join(HERE, '..', 'fixtures', 'include-check')


class IncludeCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.graph = os.path.join(self.folder.name, 'modules.txt')
        with open(self.graph, 'w', encoding='utf-8') as f:
            f.write(f'source {os.path.abspath(TREE)}\n'
                    'module low low\nmodule high high\nmodule inner high/inner\nmodule top top\n'
                    'module system system\n'
                    'systemcalls system\n'
                    # "group" has no folder of its own: top reaches low through it.
                    'deps high low\ndeps top group\ndeps group high\n')

    def tearDown(self):
        self.folder.cleanup()

    def run_check(self, module, allow=''):
        allow_path = os.path.join(self.folder.name, 'allow.txt')
        with open(allow_path, 'w', encoding='utf-8') as f:
            f.write(allow)
        stamp = os.path.join(self.folder.name, module + '.checked')
        result = subprocess.run([sys.executable, SCRIPT, '--graph', self.graph, '--module', module,
                                 '--allow', allow_path, '--stamp', stamp],
                                capture_output=True, text=True)
        return result, os.path.exists(stamp)

    def test_verdicts(self):
        cases = [
            # module, passes, what the refusals name
            ('low', False, ['low/Upward.cpp:2: #include "high/High.h" reaches high, '
                            'which low does not depend on (its DEPS: none)']),
            ('high', False, ['high/Clock.cpp:3: #include <unistd.h> is a POSIX system header',
                             'high/Clock.cpp:4: #include <openssl/evp.h> is a header of a platform library']),
            ('top', False, ['top/Top.cpp:1: #include <sys/types.h> is a POSIX system header']),
            # Its files are its own, not high's, and high is not below it.
            ('inner', False, ['high/inner/Inner.cpp:1: #include "high/High.h" reaches high']),
            ('system', True, []),
        ]
        for module, passes, refusals in cases:
            with self.subTest(module=module):
                result, stamped = self.run_check(module)
                self.assertEqual(result.returncode == 0, passes, result.stderr)
                self.assertEqual(stamped, passes)
                for refusal in refusals:
                    self.assertIn(refusal, result.stderr)
                # Includes along the order, directly or through a group, are never named.
                self.assertNotIn('"low/Low.h"', result.stderr)
                self.assertNotIn('<QString>', result.stderr)
                if module != 'inner':
                    self.assertNotIn('Inner.cpp', result.stderr)

    def test_allow_list(self):
        result, stamped = self.run_check('high', 'high/Clock.cpp <unistd.h>  # until it moves\n'
                                                 'high/Clock.cpp <openssl/evp.h>\n')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stamped)
        # An entry that matches nothing any more is pointed out, without failing the build.
        result, _ = self.run_check('high', 'high/Clock.cpp <unistd.h>\nhigh/Clock.cpp <openssl/evp.h>\n'
                                           'high/High.h "low/Low.h"\n')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('high/High.h "low/Low.h" is no longer needed', result.stdout)


if __name__ == '__main__':
    unittest.main()
