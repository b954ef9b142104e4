import { createRoot } from 'react-dom/client';
import { ActionSheetHost } from '../../../foundation/ActionSheetHost';
import { NoteScreen } from '../../../notes/editor/NoteScreen';
import { exposeAutomationHooks } from '../../../sync/automationHooks';

// The note screen on its own, for the note given in the address (?id=…), or a new note in the
// collection given (?collection=…). Closing it is recorded on the page's body.

const query = new URLSearchParams(location.search);
const record = (name: string) => {
  document.body.dataset[name] = String(Number(document.body.dataset[name] ?? 0) + 1);
};

exposeAutomationHooks();

createRoot(document.getElementById('root')!).render(
  <>
    <NoteScreen
      id={query.get('id')}
      collectionId={query.get('collection')}
      onClose={() => record('closed')}
      onChanged={() => record('changed')}
    />
    <ActionSheetHost />
  </>,
);
