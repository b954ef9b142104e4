import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { askEarly } from './foundation/earlyAnswers';
import { AuthenticationGate } from './foundation/Gate';
import { LANGUAGE } from './foundation/language';
import { Root } from './foundation/Root';
import type { Screens } from './foundation/screens';
import { exposeAutomationHooks } from './sync/automationHooks';
import { NotesScreen } from './notes/browser/NotesScreen';
import { TodoScreen } from './todo/TodoScreen';

// The screens of the two tabs. A tab whose screen is not listed shows an empty layer.
const SCREENS: Screens = { todo: TodoScreen, notes: NotesScreen };

// The busy view while the host reports the sign-in state, then the sign-in screen or the
// signed-in interface.
const authenticationGate = <AuthenticationGate screens={SCREENS} />;

// The page document declares Italian; the interface speaks the language of the system's locale.
document.documentElement.lang = LANGUAGE;

// Only a page driven through WebDriver gets them (the full-system tests).
exposeAutomationHooks();

// The host starts on the sign-in state and the user while the faces load and the root mounts.
askEarly();

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root gate={authenticationGate} />
    </StrictMode>,
  );
}
