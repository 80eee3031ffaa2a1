// The page's service worker: keeps a copy of the whole site from the first visit, so that the
// page reloads and works with no network. Each build of the site has a cache of its own,
// named by the digest of its files (scripts/build-web writes it below); a new build is
// fetched whole once the browser sees this script change, and waits until the page asks for
// it (its "reload"): an open page keeps the build it was loaded from, and the old cache goes
// only then. Requests are answered from the cache, and only what it lacks from the network.
'use strict';

const kCacheName = 'tasvek-@SITE_DIGEST@';
const kSiteFiles = ['./', 'index.html', 'style.css', 'page.js', 'report.js',
                    'worker.js', 'tasvek.js', 'tasvek.wasm', 'fflate.js',
                    'icon.svg', 'manifest.webmanifest', 'sample.d88', 'fflate-LICENSE.txt',
                    'libraries-copyright.txt'];

self.addEventListener('install', (event) => {
  // Fetched past the browser's HTTP cache: the files of this build, not older copies.
  event.waitUntil(caches.open(kCacheName)
                      .then((cache) => cache.addAll(
                                kSiteFiles.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'activate') {
    self.skipWaiting();
  }
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(
                                names.filter((name) => name.startsWith('tasvek-') &&
                                                       name !== kCacheName)
                                    .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(kCacheName)
                        .then((cache) => cache.match(request, {ignoreSearch: true}))
                        .then((cached) => cached || fetch(request)));
});
