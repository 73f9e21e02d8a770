/// <reference types="vite/client" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

declare module 'virtual:icon-sets' {
  import type { IconifyJSON } from '@iconify/vue'
  import type { OnDemandSet } from './icons/onDemand'
  // The icons the dashboard's own code names, carried in the entry script.
  export const named: IconifyJSON[]
  // Every set, in chunks loaded when first drawn.
  export const onDemand: Record<string, OnDemandSet>
}
