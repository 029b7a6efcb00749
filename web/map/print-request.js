// A3 print, part 1: the print request for a place, the title's cleaning and the
// switch for custom titles. Pure helpers, checked alone.
(() => {
  'use strict';

  const { parts } = CVUtil.module('CVPrint');
  const TITLE_MAX = 28;
  const DEFAULT_TITLE = 'LiDAR print';

  /** Runs of white space made one space and trimmed; the default title (any case) is no title; 28 characters at most. */
  function cleanTitle(text) {
    const title = String(text || '').replace(/\s+/g, ' ').trim();
    if (title.toUpperCase() === DEFAULT_TITLE.toUpperCase()) return '';
    return Array.from(title).slice(0, TITLE_MAX).join('');
  }

  /** Custom titles are on unless this is a production build without printTitlesLive. */
  function customTitlesOn(config = window.CORVANE || {}) {
    return !(config.production === true && config.printTitlesLive !== true);
  }

  /** The request for a centre: lat and lon with 4 decimals, and the title when one is in use. */
  function printRequest(lat, lng, title) {
    const query = { lat: lat.toFixed(4), lon: lng.toFixed(4), text: title || '' };
    query.text = query.text ? query.text : '';
    let text = `lat=${query.lat}&lon=${query.lon}`;
    if (query.text) text += `&text=${encodeURIComponent(query.text)}`;
    return Object.assign(query, { query: text });
  }

  const fileName = (request) => `corvane-a3-${request.lat}_${request.lon}.jpg`;

  Object.assign(parts, { TITLE_MAX, DEFAULT_TITLE, cleanTitle, customTitlesOn, printRequest, fileName });
})();
