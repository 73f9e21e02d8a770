import './styles/main.css'
import App from './App.vue'
import { registerIcons } from './icons/register'
import { createDashboardRouter } from './router'
import { startDashboardWithStorage } from './shell/startup'

void startDashboardWithStorage({ root: App, router: createDashboardRouter(), registerIcons })
