// The print dialog's title texts (print.*), in the six languages, queued for
// the translation runtime, which adds them to each pack without overwriting any.
(() => {
  'use strict';
  (window.CV_I18N_TABLES = window.CV_I18N_TABLES || []).push({
    prefix: 'print.',
    rows: [
      ['titleField', 'Title on the print', 'Teitl ar y print', 'Titre sur l’impression', 'Titel auf dem Druck',
        'Titel op de afdruk', 'Título en la impresión'],
      ['update', 'Update preview', 'Diweddaru’r rhagolwg', 'Mettre à jour l’aperçu', 'Vorschau aktualisieren',
        'Voorbeeld bijwerken', 'Actualizar la vista previa'],
      ['count', '{count}/{max} characters, printed in capitals', '{count}/{max} nod, wedi’u hargraffu mewn priflythrennau',
        '{count}/{max} caractères, imprimés en majuscules', '{count}/{max} Zeichen, in Großbuchstaben gedruckt',
        '{count}/{max} tekens, in hoofdletters afgedrukt', '{count}/{max} caracteres, impresos en mayúsculas'],
      ['updating', 'Updating the preview…', 'Yn diweddaru’r rhagolwg…', 'Mise à jour de l’aperçu…',
        'Vorschau wird aktualisiert …', 'Voorbeeld wordt bijgewerkt…', 'Actualizando la vista previa…'],
      ['unsupportedTitle', 'We can’t print those characters, so this has the standard title.',
        'Allwn ni ddim argraffu’r nodau hynny, felly mae’r teitl safonol ar hwn.',
        'Nous ne pouvons pas imprimer ces caractères : l’impression porte donc le titre standard.',
        'Diese Zeichen können wir nicht drucken, daher trägt der Druck den Standardtitel.',
        'Die tekens kunnen we niet afdrukken, dus deze afdruk heeft de standaardtitel.',
        'No podemos imprimir esos caracteres, así que lleva el título estándar.'],
      ['oldTitle', 'Your own title is not available on this server; this has the standard title.',
        'Dyw eich teitl eich hun ddim ar gael ar y gweinydd hwn; mae’r teitl safonol ar hwn.',
        'Les titres personnalisés ne sont pas disponibles sur ce serveur : l’impression porte le titre standard.',
        'Eigene Titel sind auf diesem Server nicht verfügbar; der Druck trägt den Standardtitel.',
        'Een eigen titel is op deze server niet beschikbaar; deze afdruk heeft de standaardtitel.',
        'Tu propio título no está disponible en este servidor; lleva el título estándar.'],
      ['titleGate', 'Custom titles are not enabled yet. This has the standard title.',
        'Dyw teitlau personol ddim ar gael eto. Mae’r teitl safonol ar hwn.',
        'Les titres personnalisés ne sont pas encore activés. L’impression porte le titre standard.',
        'Eigene Titel sind noch nicht freigeschaltet. Der Druck trägt den Standardtitel.',
        'Eigen titels zijn nog niet ingeschakeld. Deze afdruk heeft de standaardtitel.',
        'Los títulos personalizados aún no están activados. Lleva el título estándar.'],
    ],
  });
})();
