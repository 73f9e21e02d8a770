// Pointer positions and bounding boxes are in the viewport's pixels; the
// sizes a component sets and reads (style, offsetWidth) are CSS pixels of the
// element. The two differ by the zoom of the page's root (the text size in a
// browser), so positions are turned into the element's own pixels here.

export function viewportPerCssPixel(element: HTMLElement): number {
  const shown = element.getBoundingClientRect().width
  return element.offsetWidth > 0 && shown > 0 ? shown / element.offsetWidth : 1
}

// The point (clientX, clientY) relative to the element's top-left corner, in its CSS pixels.
export function pointInElement(element: HTMLElement, clientX: number, clientY: number): { x: number; y: number } {
  const box = element.getBoundingClientRect()
  const k = viewportPerCssPixel(element)
  return { x: (clientX - box.left) / k, y: (clientY - box.top) / k }
}
