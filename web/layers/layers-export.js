// Layer packs, part of the `layers` module: handing a pack's data file to the user (the
// hillfort export), byte for byte, with one export per pack at a time.
(function () {
  'use strict';

  const { parts } = window.CVUtil.module('layers', { onWindow: false });

  // The page's download: an object address with a download name; the shell names the file.
  function downloadBlob(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.rel = 'noopener';
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return true;
  }

  /** Export of the packs `byId(id)` finds; `t(key)` gives texts, `toast(message)` shows failures. */
  function packExport({ byId, t, toast }) {
    const exporting = new Set(); // ids whose export runs

    async function exportData(id) {
      const d = byId(id);
      if (!d || !d.dataUrl) return false;
      // A fresh read, handed over byte for byte.
      const response = await fetch(d.dataUrl, { cache: 'no-store' });
      if (!response.ok) throw new Error(t('layers.loadError'));
      const type = (response.headers.get('content-type') || '').toLowerCase();
      if (type.indexOf('text/html') >= 0) throw new Error(t('layers.loadError'));
      const blob = new Blob([await response.arrayBuffer()], { type: 'application/geo+json' });
      const name = 'corvane-' + d.id + '.geojson';
      const save = window.saveFile;
      if (typeof save === 'function') return save(blob, name, { title: t('layers.hillfortData') });
      return downloadBlob(blob, name);
    }

    function refreshButtons() {
      document.querySelectorAll('[data-layer-export]').forEach((b) => {
        b.disabled = exporting.has(b.getAttribute('data-layer-export'));
      });
    }

    function exportButton(id) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'layer-export';
      b.setAttribute('data-layer-export', id);
      b.textContent = t('layers.hillfortData');
      b.disabled = exporting.has(id);
      b.addEventListener('click', async () => {
        if (exporting.has(id)) return;
        exporting.add(id);
        b.disabled = true;
        try {
          await exportData(id);
        } catch (error) {
          console.warn('export ' + id + ':', error && error.message ? error.message : error);
          toast(() => t('layers.exportError'));
        } finally {
          exporting.delete(id);
          refreshButtons();
        }
      });
      return b;
    }

    return { exportData, exportButton };
  }

  Object.assign(parts, { packExport });
})();
