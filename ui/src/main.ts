import './styles/main.css'
import App from './App.vue'
import { registerIcons } from './icons/register'
import { createDashboardRouter } from './router'
import { startDashboard } from './shell/startup'

startDashboard({ root: App, router: createDashboardRouter(), registerIcons })
