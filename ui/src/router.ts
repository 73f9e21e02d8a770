import { createRouter, createWebHashHistory, type Router } from 'vue-router'

export function createDashboardRouter(): Router {
  return createRouter({
    history: createWebHashHistory(),
    routes: [
      { path: '/', redirect: '/dashboard' },
      { path: '/dashboard', name: 'dashboard', component: () => import('./views/DashboardView.vue') },
    ],
  })
}
