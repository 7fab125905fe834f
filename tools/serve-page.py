#!/usr/bin/env python3
# Serves the built page on 127.0.0.1 as a web host should: each file's precompressed .br or .gz where
# the browser takes it, files named with their hash (?v=) kept for a year, the rest asked for afresh.
# SPDX-License-Identifier: GPL-2.0-or-later
#
# Usage: serve-page.py FOLDER [PORT]   (PORT 0 picks a free one; the first line printed says which)
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
    '.zip': 'application/zip', '.gz': 'application/gzip',
}
YEAR = 'public, max-age=31536000, immutable'
FRESH = 'no-cache'  # kept, but checked with the server each time (ETag)


class PageHandler(http.server.BaseHTTPRequestHandler):
    folder = '.'

    def log_message(self, format, *args):
        pass

    def send_page_file(self, body):
        url = urllib.parse.urlsplit(self.path)
        name = urllib.parse.unquote(url.path).lstrip('/') or 'index.html'
        path = os.path.realpath(os.path.join(self.folder, name))
        if not path.startswith(os.path.realpath(self.folder) + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        accepted = {part.split(';')[0].strip() for part in self.headers.get('Accept-Encoding', '').split(',')}
        encoding, sent = None, path
        for token, suffix in (('br', '.br'), ('gzip', '.gz')):
            if token in accepted and os.path.isfile(path + suffix):
                encoding, sent = token, path + suffix
                break
        stat = os.stat(sent)
        tag = '"%x-%x-%s"' % (stat.st_mtime_ns, stat.st_size, encoding or 'identity')
        hashed = 'v' in urllib.parse.parse_qs(url.query)
        self.send_response(304 if self.headers.get('If-None-Match') == tag else 200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Cache-Control', YEAR if hashed else FRESH)
        self.send_header('ETag', tag)
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        if self.headers.get('If-None-Match') == tag:
            self.end_headers()
            return
        self.send_header('Content-Length', str(stat.st_size))
        self.end_headers()
        if body:
            with open(sent, 'rb') as file:
                while chunk := file.read(1 << 16):
                    self.wfile.write(chunk)

    def do_GET(self):
        self.send_page_file(True)

    def do_HEAD(self):
        self.send_page_file(False)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit('usage: serve-page.py FOLDER [PORT]')
    PageHandler.folder = sys.argv[1]
    server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2]) if len(sys.argv) == 3 else 8000), PageHandler)
    print('serving on port %d' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
