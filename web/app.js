// A first page: computes the defaults and shows the headline cards. The full
// form and result views come later; only api.js talks to the back end.
import { compute, defaults, schema } from './js/api.js';

const view = {
  name: document.getElementById('app-name'),
  status: document.getElementById('status'),
  cards: document.getElementById('cards'),
};

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function cardNode(card) {
  const node = element('article', 'card');
  node.dataset.key = card.key;
  node.append(element('div', 'label', card.label), element('div', 'label-en', card.label_en));
  const value = element('div', 'value', card.text);
  if (card.unit) value.append(element('span', 'unit', card.unit));
  node.append(value);
  return node;
}

function showCards(cards) {
  const groups = new Map();
  for (const card of cards) {
    if (!groups.has(card.cat)) groups.set(card.cat, { title: `${card.cat} ${card.cat_en || ''}`.trim(), cards: [] });
    groups.get(card.cat).cards.push(card);
  }
  const sections = [...groups.values()].map((group) => {
    const section = element('section', 'card-group');
    const row = element('div', 'card-row');
    row.append(...group.cards.map(cardNode));
    section.append(element('h2', '', group.title), row);
    return section;
  });
  view.cards.replaceChildren(...sections);
}

function setState(state, message) {
  view.status.textContent = message;
  document.body.dataset.state = state;
}

async function start() {
  try {
    const form = await schema();
    document.title = form.appName;
    view.name.textContent = form.appName;
    const initial = await defaults();
    if (!initial.ok) throw new Error(initial.error || '没有默认值');
    const result = await compute(initial.values);
    if (!result.ok) throw new Error(result.error);
    showCards(result.cards);
    setState('ready', `已按默认参数计算（${result.elapsed} 秒） Computed with the defaults (${result.elapsed} s)`);
  } catch (error) {
    setState('error', `出错了 Error：${error.message}`);
  }
}

start();
