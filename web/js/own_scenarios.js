// The user's own scenarios: named changes to the current case ("tariff −10 %",
// "hours = 1,450", "debt rate +1 pt"), edited here and kept with the form
// values. The view never calls the bridge: app.js binds its handler.
import { esc } from './escape.js';
import { bi, tr, flat } from './lang.js';
import { fmtGeneral, parseUserNumber } from './format.js';

const OPS = [['pct', '按百分比变化（%）', 'Change by %'], ['set', '设为', 'Set to'], ['add', '加减', 'Add']];
let onChange = () => {};
export function bind(handler) { onChange = handler; }

// The numeric inputs a scenario may change: whole-number inputs, and the real
// ones that move the model (those goal seek may vary: not "my rate").
function fieldsOf(schema) {
  const drivers = new Set(schema.solveDrivers || []);
  const out = [];
  for (const group of schema.groups) {
    for (const f of group.fields) if (f.kind === 'int' || (['float', 'pct'].includes(f.kind) && drivers.has(f.key))) out.push(f);
  }
  return out;
}

// A change as a short text: "电价 −10%", "首年发电小时 = 1450", "债务利率 +1 百分点".
export function describe(change, fields) {
  const f = fields.find((x) => x.key === change.key);
  const label = f ? flat(f.label, f.label_en, ' / ') : change.key;
  const v = Number(change.value);
  const signed = (v < 0 ? '−' : '+') + fmtGeneral(Math.abs(v));
  if (change.op === 'pct') return `${label} ${signed}%`;
  if (change.op === 'set') return `${label} = ${fmtGeneral(v)}`;
  return `${label} ${signed}${f && f.kind === 'pct' ? ' ' + tr('百分点', 'pt') : ''}`;
}

// Draws the list and the editor. `list` is the current list; a change to it
// goes to the bound handler as a new list.
export function render(container, schema, list) {
  const fields = fieldsOf(schema);
  const draft = [];
  const items = list.map((s, i) => `<li><b>${esc(s.name)}</b>: ${esc(s.changes.map((c) => describe(c, fields)).join('; '))}
    <button type="button" class="btn small" data-del="${i}">${bi('删除', 'Delete')}</button></li>`).join('');
  container.innerHTML = `<h3>${bi('自定义情景', 'Own scenarios')}</h3>
    <ul class="own-list">${items}</ul>
    <div class="own-editor">
      <input type="text" class="o-name" maxlength="60" placeholder="${esc(tr('情景名称', 'Scenario name'))}">
      <select class="o-key">${fields.map((f) => `<option value="${esc(f.key)}">${esc(flat(f.label, f.label_en))}</option>`).join('')}</select>
      <select class="o-op">${OPS.map(([v, zh, en]) => `<option value="${v}">${esc(flat(zh, en))}</option>`).join('')}</select>
      <input type="text" inputmode="decimal" class="o-value" placeholder="${esc(tr('变化值', 'Value'))}">
      <button type="button" class="btn small o-add">${bi('添加变化', 'Add change')}</button>
      <button type="button" class="btn small primary o-save">${bi('保存情景', 'Save scenario')}</button>
      <div class="o-draft muted"></div>
    </div>`;
  const draftBox = container.querySelector('.o-draft');
  const take = () => {
    const value = parseUserNumber(container.querySelector('.o-value').value);
    if (Number.isNaN(value)) return false;
    draft.push({ key: container.querySelector('.o-key').value, op: container.querySelector('.o-op').value, value });
    container.querySelector('.o-value').value = '';
    draftBox.textContent = draft.map((c) => describe(c, fields)).join('; ');
    return true;
  };
  container.querySelector('.o-add').onclick = take;
  container.querySelector('.o-save').onclick = () => {
    if (container.querySelector('.o-value').value.trim()) take();
    const name = container.querySelector('.o-name').value.trim();
    if (!name || !draft.length) { draftBox.textContent = flat('请填写情景名称和至少一项变化', 'Give a name and at least one change'); return; }
    onChange([...list.filter((s) => s.name !== name), { name, changes: draft }]);
  };
  for (const button of container.querySelectorAll('[data-del]')) {
    button.onclick = () => onChange(list.filter((_, i) => i !== Number(button.dataset.del)));
  }
}
