#!/usr/bin/env python3
"""Makes the web page's site: index.html (with the icon inline and the link
to the documentation filled in), ornavel.js (made small by terser, with the
worklet's processor in it as text) and ornavel.wasm.gz (the program, packed
with gzip, which the page unpacks), after checking that every import of the
program is one the page provides. Prints the size of each file."""
import argparse
import base64
import gzip
import html as markup
import os
import json
import re
import subprocess
import sys


def leb128(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def name(data, at):
    length, at = leb128(data, at)
    return data[at:at + length].decode(), at + length


def imports(wasm):
    """(module, name) of every import of a WebAssembly module."""
    if wasm[:4] != b'\0asm':
        raise ValueError('not a WebAssembly module')
    at = 8
    while at < len(wasm):
        section = wasm[at]
        size, at = leb128(wasm, at + 1)
        end = at + size
        if section == 2:
            count, at = leb128(wasm, at)
            found = []
            for _ in range(count):
                module, at = name(wasm, at)
                field, at = name(wasm, at)
                kind = wasm[at]
                at += 1
                if kind == 0:            # function: type index
                    _, at = leb128(wasm, at)
                elif kind == 1:          # table: element type, limits
                    at += 1
                    flags, at = leb128(wasm, at + 0)
                    _, at = leb128(wasm, at)
                    if flags & 1:
                        _, at = leb128(wasm, at)
                elif kind == 2:          # memory: limits
                    flags, at = leb128(wasm, at)
                    _, at = leb128(wasm, at)
                    if flags & 1:
                        _, at = leb128(wasm, at)
                else:                    # global: type, mutability
                    at += 2
                found.append((module, field))
            return found
        at = end
    return []


def minify(terser, path):
    """The script at `path` as terser makes it small."""
    result = subprocess.run([terser, path, '--compress', '--mangle', '--toplevel'],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'site.py: {path}: terser failed: {result.stderr.strip()}')
    return result.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--page', required=True, help='folder of index.html and ornavel.js')
    parser.add_argument('--wasm', required=True, help='the program')
    parser.add_argument('--terser', default='terser', help='the terser program')
    parser.add_argument('--icon', required=True, help='the PNG icon the page carries inline')
    parser.add_argument('--docs', required=True, help='the address of the documentation')
    parser.add_argument('--out', required=True, help='the site folder to write')
    args = parser.parse_args()

    with open(os.path.join(args.page, 'ornavel.js'), encoding='utf-8') as f:
        script = f.read()
    with open(args.wasm, 'rb') as f:
        wasm = f.read()
    with open(os.path.join(args.page, 'index.html'), encoding='utf-8') as f:
        html = f.read()
    with open(args.icon, 'rb') as f:
        icon = 'data:image/png;base64,' + base64.b64encode(f.read()).decode()
    for holder, value in (('@icon@', icon), ('@docs@', markup.escape(args.docs))):
        if holder not in html:
            sys.exit(f'site.py: index.html has no place for {holder}')
        html = html.replace(holder, value)
    # The page's lines joined without their breaks, which index.html never
    # needs as spaces (each line begins an element or a rule of its style).
    html = ''.join(line.strip() for line in html.splitlines()) + '\n'

    # The keys of the page's `env` and `wasi` objects, two spaces in.
    provided = {('env', n) for n in re.findall(r'^  (Web[A-Za-z]+)\s*[(:]', script, re.M)}
    provided |= {('wasi_snapshot_preview1', n)
                 for n in re.findall(r'^  ([a-z_]+)\s*\(', script, re.M)}
    missing = [f'{m}.{n}' for m, n in imports(wasm) if (m, n) not in provided]
    if missing:
        sys.exit(f'site.py: {args.wasm}: imports that ornavel.js does not provide: '
                 + ', '.join(missing))

    page = minify(args.terser, os.path.join(args.page, 'ornavel.js'))
    worklet = minify(args.terser, os.path.join(args.page, 'worklet.js'))
    holder = re.search(r'''(["'])@worklet@\1''', page)
    if not holder:
        sys.exit('site.py: ornavel.js has no place for the worklet (@worklet@)')
    page = page[:holder.start()] + json.dumps(worklet) + page[holder.end():] + '\n'

    os.makedirs(args.out, exist_ok=True)
    # The same bytes from the same program: no time or name in the header.
    files = {'index.html': html.encode(), 'ornavel.js': page.encode(),
             'ornavel.wasm.gz': gzip.compress(wasm, compresslevel=9, mtime=0)}
    # An unpacked program left by an earlier build is no part of the site.
    if os.path.exists(os.path.join(args.out, 'ornavel.wasm')):
        os.remove(os.path.join(args.out, 'ornavel.wasm'))
    for file, data in files.items():
        path = os.path.join(args.out, file)
        with open(path + '.tmp', 'wb') as f:
            f.write(data)
        os.replace(path + '.tmp', path)
        print(f'site: {file}: {len(data)} bytes' + (f' ({len(wasm)} unpacked)' if file.endswith('.gz') else ''))
    print(f'site: {sum(len(d) for d in files.values())} bytes in all')


if __name__ == '__main__':
    main()
