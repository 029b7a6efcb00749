// The notice over the map when its graphics (WebGL) cannot start, or are lost while it
// runs (a driver reset, a suspend): without it the user sees an empty map and no word
// why. It says what to try where the page runs (the desktop window or a browser), and
// goes when the browser gives the graphics back.
(() => {
  'use strict';

  const { t, byId: $ } = window.CVUtil;
  const CV = window.CV;
  const container = $('map');
  if (!CV || !container) return;
  const map = CV.map;

  let state = map ? 'running' : 'failed';
  let box = null;

  function render() {
    if (!box) return;
    const inWindow = window.CVPlatform && window.CVPlatform.name === 'desktop';
    box.querySelector('strong').textContent = t(state === 'lost' ? 'graphics.lostTitle' : 'graphics.title');
    const [advice, still] = box.querySelectorAll('p');
    advice.textContent = t(inWindow ? 'graphics.window' : 'graphics.browser');
    still.textContent = t('graphics.still');
  }

  function show(next) {
    state = next;
    if (!box) {
      box = document.createElement('div');
      box.id = 'graphicsNotice';
      box.setAttribute('role', 'alert');
      box.append(document.createElement('strong'), document.createElement('p'), document.createElement('p'));
      container.appendChild(box);
    }
    render();
    box.hidden = state === 'running';
  }

  if (map) {
    map.on('webglcontextlost', () => { show('lost'); });
    map.on('webglcontextrestored', () => { show('running'); });
  } else {
    show('failed');
  }
  window.addEventListener('cv-languagechange', render);
  window.addEventListener('cv-platform', render);
})();
