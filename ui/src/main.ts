import './styles/main.css'
import App from './App.vue'
import { registerIcons } from './icons/register'
import { createDashboardRouter } from './router'
import { startDashboardWithStorage } from './shell/startup'
import { preloadFirstPageIcons } from './icons/preload'

// The icons of the first page start loading with the screen that draws them.
const icons = () => {
  registerIcons()
  preloadFirstPageIcons()
}
void startDashboardWithStorage({ root: App, router: createDashboardRouter(), registerIcons: icons })
