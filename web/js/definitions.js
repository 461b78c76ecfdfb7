// How each figure is made: the schema's table of definitions, in words and
// symbols. A definition is found by a headline card's key or a statement
// column's Chinese name; the cards, the statements' item titles and the
// glossary all read it. Texts are Chinese and English; other languages come
// from the packs like every other text.
import { esc } from './escape.js';
import { bi, pair, tr } from './lang.js';

let DEFINITIONS = [];
const byKey = new Map();

// The table of the schema answer: [{keys, zh, en}].
export function setDefinitions(list) {
  DEFINITIONS = list || [];
  byKey.clear();
  for (const d of DEFINITIONS) for (const key of d.keys) byKey.set(key, d);
}

// The definition of a card key or a column name, or null.
export function definitionOf(key) {
  return byKey.get(key) || null;
}

// The definition's text in the main language (and the secondary one after it).
export function definitionText(key) {
  const d = definitionOf(key);
  if (!d) return '';
  const [main, sub] = pair(d.zh, d.en);
  return sub ? `${main}\n${sub}` : main;
}

// The glossary's section of definitions: every entry of the table.
export function glossaryHtml() {
  const rows = DEFINITIONS.map((d) => `<tr><td class="def-text">${esc(tr(d.zh, d.en))}</td></tr>`).join('');
  return `<section class="struct definitions" data-type="definitions"><h3>${bi('指标的计算方法', 'How each figure is made')}</h3>
    <div class="scroll"><table class="grid glossary-table"><tbody>${rows}</tbody></table></div></section>`;
}

// One tooltip for every element that names a definition (data-def): shown on
// hover and on keyboard focus, hidden on leaving, on blur and with Escape.
export function bindTooltips(root = document) {
  let tip = document.getElementById('def-tip');
  if (!tip) {
    tip = document.createElement('div');
    tip.id = 'def-tip';
    tip.className = 'def-tip';
    tip.setAttribute('role', 'tooltip');
    tip.hidden = true;
    document.body.appendChild(tip);
  }
  const show = (target) => {
    const text = definitionText(target.dataset.def);
    if (!text) return;
    tip.textContent = text;
    tip.hidden = false;
    target.setAttribute('aria-describedby', 'def-tip');
    const box = target.getBoundingClientRect();
    const width = tip.offsetWidth;
    const left = Math.max(8, Math.min(box.left, window.innerWidth - width - 8));
    const below = box.bottom + 6 + tip.offsetHeight < window.innerHeight;
    tip.style.left = `${left}px`;
    tip.style.top = `${below ? box.bottom + 6 : Math.max(8, box.top - tip.offsetHeight - 6)}px`;
  };
  const hide = () => { tip.hidden = true; };
  const find = (event) => event.target.closest && event.target.closest('[data-def]');
  root.addEventListener('mouseover', (event) => { const t = find(event); if (t) show(t); });
  root.addEventListener('mouseout', (event) => { const t = find(event); if (t && !t.contains(event.relatedTarget)) hide(); });
  root.addEventListener('focusin', (event) => { const t = find(event); if (t) show(t); });
  root.addEventListener('focusout', (event) => { if (find(event)) hide(); });
  document.addEventListener('keydown', (event) => { if (event.key === 'Escape') hide(); });
}
