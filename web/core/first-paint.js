// Lays the page out as soon as its markup is in and translated. WebKit's parser stops to let
// the page paint before a script only once the page has been laid out with something to show;
// without this the panel often first painted after the renderer's megabyte of script had run.
(() => {
  'use strict';
  if (document.readyState === 'loading' && document.body) void document.body.offsetHeight;
})();
