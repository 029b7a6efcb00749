// Small helpers every later module shares, on one early record (CVUtil).
(() => {
  'use strict';

  // A translated text in the current language, or the key itself while no translation
  // runtime is loaded (a module then still works, in keys).
  const t = (key, params) => {
    const i18n = window.CVI18n;
    return i18n && typeof i18n.t === 'function' ? i18n.t(key, params) : key;
  };

  const byId = (id) => document.getElementById(id);

  // A module that loads later, or null when this build or page lacks it.
  const later = (name) => window[name] || null;

  // Whether a failure only says a request was called off (the renderer cancels tiles it no
  // longer needs): not a fault to report.
  const aborted = (err) => !!err && (err.name === 'AbortError' || /abort/i.test(String(err.message || '')));

  // The current language, or British English while no translation runtime is loaded.
  const lang = () => {
    const i18n = window.CVI18n;
    return (i18n && typeof i18n.lang === 'string' && i18n.lang) || 'en-GB';
  };

  // A share of 0–1 as a whole percentage written the language's way ("85%", "85 %").
  const percent = (fraction) => {
    const i18n = window.CVI18n;
    if (i18n && typeof i18n.number === 'function') return i18n.number(fraction, { style: 'percent', maximumFractionDigits: 0 });
    return Math.round(100 * fraction) + '%';
  };

  // A punctuation mark the language's way: French sets a narrow no-break space before : ; ! ?.
  const punctuation = (mark) => (lang() === 'fr' && /^[:;!?]$/.test(mark) ? '\u202f' + mark : mark);
  // The colon after a label.
  const colon = () => punctuation(':');
  // A label and its value joined by the language's colon and a space.
  const labelled = (label, value) => label + colon() + ' ' + value;

  // A longitude brought into [-180, 180).
  const wrapLng = (lng) => ((((lng + 180) % 360) + 360) % 360) - 180;

  // A module spread over several files: `record` is what it publishes on window under its
  // name (put there at the first call), `parts` what its own files share with each other.
  // Each file takes both here and ends with its export list:
  //   const { record, parts } = CVUtil.module('CVFinds'); ...; Object.assign(parts, { a, b });
  // A module that publishes only members on CV (layers) passes { onWindow: false }: its record
  // then stays off window, for the module to hang where it belongs.
  const modules = new Map();
  const module = (name, { onWindow = true } = {}) => {
    let entry = modules.get(name);
    if (!entry) {
      const existing = onWindow ? window[name] : null;
      entry = Object.freeze({ record: existing && typeof existing === 'object' ? existing : {}, parts: {} });
      modules.set(name, entry);
      if (onWindow) window[name] = entry.record;
    }
    return entry;
  };

  // A modal sheet over the page, shut by its × button (class ps-close), a click on the
  // backdrop or Escape. Built hidden; the caller fills and opens it.
  const sheet = ({ id, html, labelledBy }) => {
    const element = document.createElement('div');
    element.id = id;
    element.className = 'cv-sheet';
    element.hidden = true;
    element.setAttribute('role', 'dialog');
    element.setAttribute('aria-modal', 'true');
    if (labelledBy) element.setAttribute('aria-labelledby', labelledBy);
    element.innerHTML = html;
    document.body.appendChild(element);
    const hide = () => { element.hidden = true; };
    element.querySelector('.ps-close').addEventListener('click', hide);
    element.addEventListener('click', (e) => { if (e.target === element) hide(); });
    element.addEventListener('keydown', (e) => { if (e.key === 'Escape') hide(); });
    return { element, hide };
  };

  window.CVUtil = Object.freeze({
    t,
    byId,
    later,
    module,
    sheet,
    aborted,
    percent,
    punctuation,
    colon,
    labelled,
    wrapLng,
    // The WGS84 ellipsoid: equatorial radius in metres and flattening.
    WGS84_A: 6378137,
    WGS84_F: 1 / 298.257223563
  });
})();
