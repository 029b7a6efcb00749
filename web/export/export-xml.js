// The finds log as GPX 1.1 (GPS units and walking apps) and KML 2.2 (Google Earth and
// most GIS tools): one waypoint or placemark a record, every text escaped as XML.
(() => {
  'use strict';
  const { record, parts } = window.CVUtil.module('CVPinExport');

  const DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n';
  const GPX_NS = 'http://www.topografix.com/GPX/1/1';
  const KML_NS = 'http://www.opengis.net/kml/2.2';
  // Characters XML 1.0 does not allow at all.
  const NOT_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g;
  const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

  function xml(value) {
    return String(value === undefined || value === null ? '' : value).replace(NOT_XML, '').replace(/[&<>"']/g, (c) => ENTITIES[c]);
  }

  const wpt = (r) => `<wpt lat="${xml(r.lat)}" lon="${xml(r.lon)}"><time>${xml(r.t)}</time>` +
    `<name>${xml(r.title)}</name><desc>${xml(parts.description(r))}</desc><type>${parts.typeOf(r)}</type></wpt>`;
  const placemark = (r) => `<Placemark><name>${xml(r.title)}</name><description>${xml(parts.description(r))}</description>` +
    `<ExtendedData><Data name="type"><value>${parts.typeOf(r)}</value></Data></ExtendedData>` +
    `<Point><coordinates>${xml(r.lon)},${xml(r.lat)}</coordinates></Point></Placemark>`;
  const frame = (kind) => (kind === 'gpx'
    ? [`${DECLARATION}<gpx version="1.1" creator="Corvane Maps" xmlns="${GPX_NS}">`, '</gpx>', wpt]
    : [`${DECLARATION}<kml xmlns="${KML_NS}"><Document>`, '</Document></kml>', placemark]);

  /** The GPX ("gpx") or KML (any other kind) document of the records, oldest first. */
  function text(kind, records) {
    const [head, tail, item] = frame(kind);
    return head + parts.oldestFirst(records).map(item).join('') + tail;
  }

  /** The same document made a slice at a time, giving the page its turns in between. */
  async function textInTurns(kind, records) {
    const [head, tail, item] = frame(kind);
    const out = [head];
    await parts.inTurns(parts.oldestFirst(records), (r) => out.push(item(r)));
    out.push(tail);
    return out.join('');
  }

  Object.assign(parts, { xml, textInTurns });
  Object.assign(record, { text });
})();
