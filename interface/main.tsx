import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { LANGUAGE } from './foundation/language';
import { Root } from './foundation/Root';

// The authentication gate mounts here: the busy view while the host reports the sign-in state,
// then the sign-in screen or the signed-in interface.
const authenticationGate = null;

// The page document declares Italian; the interface speaks the language of the system's locale.
document.documentElement.lang = LANGUAGE;

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root gate={authenticationGate} />
    </StrictMode>,
  );
}
