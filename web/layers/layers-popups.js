// Layer packs, part of the `layers` module: the popups of pack features. A click on a
// hillfort or a Roman road adds its lines to the map's popup; one pack owns the open popup.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('layers', { onWindow: false });
  const { labelled } = window.CVUtil;

  function paragraph(box, text, cls) {
    const p = document.createElement('p');
    if (cls) p.className = cls;
    p.textContent = text;
    box.appendChild(p);
    return p;
  }

  function hillfortLines(box, props, S) {
    const title = paragraph(box, props.name || S.hillforts, 'layer-popup-title');
    title.setAttribute('data-layer-popup', 'hillfort');
    // The status is shown only when the source states it; an unknown one reads as neither.
    const possible = props.possible;
    if (possible === true || possible === 'true') paragraph(box, S.possible);
    else if (possible === false || possible === 'false') paragraph(box, S.confirmed);
    const interpretation = typeof props.interpretation === 'string' && props.interpretation.trim() ? props.interpretation : S.notStated;
    paragraph(box, labelled(S.interpretation, interpretation));
    paragraph(box, S.hillfortPopupNote, 'note');
    if (parts.atlasRecord(props.url)) {
      const p = document.createElement('p');
      const a = document.createElement('a');
      a.href = props.url;
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = S.record;
      p.appendChild(a);
      box.appendChild(p);
    }
  }

  function roadLines(box, props, S) {
    const title = paragraph(box, props.Name || S.roadsGB, 'layer-popup-title');
    title.setAttribute('data-layer-popup', 'road');
    const certainty = typeof props.Segment_s === 'string' && props.Segment_s.trim() ? props.Segment_s : S.notStated;
    paragraph(box, labelled(S.confidence, certainty));
    paragraph(box, S.roadsPopupNote, 'note');
  }

  /**
   * The popups of one registry. `candidates()` gives the packs that answer clicks now (on the
   * map, available, with a popup kind), `layerId(d)` their layer, `S` the pack texts and
   * `showMapPopup()` the map core's opener, looked up at the moment of use.
   */
  function packPopups({ map, S, candidates, layerId, showMapPopup }) {
    let open = null; // { owner, handle }

    function close() {
      if (!open) return;
      const handle = open.handle;
      open = null;
      try { if (handle && handle.remove) handle.remove(); } catch (e) { /* closed already */ }
    }

    function show(event, container) {
      close();
      const packs = candidates();
      if (!packs.length || !event || !event.point) return false;
      // Remembered on the event, so showing the same click again (a new language) shows the same feature.
      if (!('cvPackFeature' in event)) {
        const hits = map.queryRenderedFeatures(event.point, { layers: packs.map(layerId) });
        event.cvPackFeature = hits.length ? { layer: hits[0].layer.id, properties: Object.assign({}, hits[0].properties) } : null;
      }
      const hit = event.cvPackFeature;
      const d = hit && packs.find((c) => layerId(c) === hit.layer);
      if (!d) return false;
      let box = container;
      if (!box) {
        box = document.createElement('div');
        box.className = 'cv-popup';
      }
      const part = document.createElement('div');
      part.className = 'layer-popup';
      if (d.popup === 'hillfort') hillfortLines(part, hit.properties, S);
      else roadLines(part, hit.properties, S);
      box.appendChild(part);
      const opener = showMapPopup();
      if (typeof opener !== 'function') return false;
      open = { owner: d.id, handle: opener(event, box) };
      return true;
    }

    const isOpen = () => !!(open && open.handle && (typeof open.handle.isOpen !== 'function' || open.handle.isOpen()));
    const ownedBy = (id) => !!(open && open.owner === id);

    return { show, close, isOpen, ownedBy };
  }

  Object.assign(parts, { packPopups });
})();
