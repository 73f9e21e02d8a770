import type { LayoutTexts } from './texts'

// What an edit needs from outside: the names to give new things and the
// time that new ids are stamped with.
export interface EditEnv {
  texts: LayoutTexts
  now: number
}
