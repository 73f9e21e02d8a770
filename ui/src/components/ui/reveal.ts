// Controls that a pointer reveals on hover (a board's copy and remove, a
// page's rename and remove). They keep their place and stay focusable, so
// that the keyboard reaches them (and shows them while focus is inside their
// group), and a screen without hover shows them all the time.
export const REVEALED_ON_HOVER =
  'opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100 [@media(hover:none)]:opacity-100'
