// Making and finding the page's elements.

export const $ = (id) => document.getElementById(id);

// An element with its properties (className, textContent, scope, ...;
// dataset and attributes as objects of their own) and its children.
//   el("th", { scope: "col", textContent: "V (kn)" })
//   el("label", { htmlFor: id }, el("span", { className: "symbol", textContent: "B" }))
export function el(tag, properties = {}, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(properties)) {
    if (key === 'dataset') Object.assign(element.dataset, value);
    else if (key === 'attributes')
      for (const [name, v] of Object.entries(value)) element.setAttribute(name, v);
    else element[key] = value;
  }
  element.append(...children);
  return element;
}

export function escape(text) {
  return String(text).replace(
      /[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#39;'})[c]);
}

export function download(name, data, type) {
  const blob = data instanceof Blob ? data : new Blob([data], {type});
  const url = URL.createObjectURL(blob);
  const a = el('a', {href: url, download: name});
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
