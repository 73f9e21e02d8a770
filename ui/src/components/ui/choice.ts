// One option of a Choice: what it stands for, its text and, for tiles, its icon.
export interface ChoiceOption<T extends string | number = string> {
  id: T
  label: string
  icon?: string
}
