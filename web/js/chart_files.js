// Charts to files: each chart box gets a "Save PNG" and a "Copy" button; the
// picture carries the chart's title and unit (charts.chartPicture). The view
// never calls the bridge: the controller binds what the window does with a
// picture.
import { esc } from './escape.js';
import { download } from './download.js';
import { bi, tr } from './lang.js';
import * as charts from './charts.js';
import * as status from './status.js';
import { toastError } from './errors.js';
import { base64Of } from './base64.js';

// The chart's title: its box's heading, or the heading of its panel.
export function titleOf(canvas) {
  const box = canvas.closest('.chart-box');
  const heading = (box && box.querySelector('h3')) || canvas.closest('.panel')?.querySelector('.panel-head h2');
  if (!heading) return '';
  const main = heading.querySelector('.t-main');
  return (main || heading).textContent.trim();
}

// `inWindow`: the page runs in the native window, whose shell saves and
// copies pictures: `savePicture(fileName, png)` and `copyPicture(png)`, with
// the PNG as base64 text, resolve with its answer ({ok, path, cancelled, error}).
const handlers = { inWindow: false, savePicture: async () => ({ ok: false }), copyPicture: async () => ({ ok: false }) };
export function bind(given) {
  Object.assign(handlers, given);
}

function fileName(title) {
  const safe = [...title].map((c) => (c < ' ' || '\\/:*?"<>|'.includes(c) ? ' ' : c)).join('').replace(/\s+/g, ' ').trim();
  return `${safe || 'chart'}.png`;
}

async function picture(canvas) {
  if (!charts.hasChart(canvas)) throw new Error(tr('图表尚未绘制', 'The chart is not drawn yet'));
  return charts.chartPicture(canvas, titleOf(canvas), charts.chartUnit(canvas));
}

// The picture as the window's bridge takes it.
async function pictureText(blob) {
  return base64Of(new Uint8Array(await blob.arrayBuffer()));
}

// Saves the picture: in the window through the save dialog, in a browser as
// a download named after the chart.
async function save(canvas) {
  const blob = await picture(canvas);
  if (handlers.inWindow) {
    const res = await handlers.savePicture(fileName(titleOf(canvas)), await pictureText(blob));
    if (res.cancelled) return;
    if (!res.ok) { toastError(res); return; }
    status.toast('ok', `${bi('已保存', 'Saved')} <code>${esc(res.path)}</code>`);
    return;
  }
  download(blob, fileName(titleOf(canvas)));
}

// Copies the picture: in the window the shell puts it on the system
// clipboard; a browser uses its clipboard. Where neither can, the picture is
// saved as a file instead, and the message says so.
async function copy(canvas) {
  const blob = await picture(canvas);
  if (handlers.inWindow) {
    const res = await handlers.copyPicture(await pictureText(blob));
    if (!res.ok) { toastError(res); return; }
  } else {
    try {
      if (!navigator.clipboard || typeof window.ClipboardItem !== 'function') throw new Error('no clipboard');
      await navigator.clipboard.write([new window.ClipboardItem({ 'image/png': blob })]);
    } catch {
      status.toast('warn', bi('此环境不能复制图片，已改为保存为文件', 'Copying pictures is not possible here; the picture is saved as a file instead'));
      await save(canvas);
      return;
    }
  }
  status.toast('ok', bi('图片已复制', 'Picture copied'));
}

// Adds the buttons to every chart box (once) and refreshes their texts.
export function setup(canvases) {
  for (const canvas of canvases) {
    const box = canvas.closest('.chart-box');
    if (!box) continue;
    let tools = box.querySelector('.chart-tools');
    if (!tools) {
      tools = document.createElement('div');
      tools.className = 'chart-tools';
      box.appendChild(tools);
      tools.addEventListener('click', (event) => {
        const button = event.target.closest('[data-chart]');
        if (!button) return;
        (button.dataset.chart === 'save' ? save(canvas) : copy(canvas)).catch((error) => toastError(error));
      });
    }
    tools.innerHTML = `<button type="button" class="btn small" data-chart="save" title="${esc(tr('将图表保存为 PNG 图片', 'Save the chart as a PNG picture'))}">${bi('保存 PNG', 'Save PNG')}</button>
      <button type="button" class="btn small" data-chart="copy" title="${esc(tr('将图表复制到剪贴板', 'Copy the chart to the clipboard'))}">${bi('复制图片', 'Copy picture')}</button>`;
  }
}
