import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { AccountButton } from '../../../foundation/AccountButton';
import { AuthenticationGate } from '../../../foundation/Gate';
import { Root } from '../../../foundation/Root';
import type { NotesScreenProps, TodoScreenProps } from '../../../foundation/screens';
import { usePersonalSpaceContext } from '../../../todo/PersonalSpaceProvider';

// The real shell with two stand-in screens: the to-do one carries the account button in its
// header, as the to-do screen does, and shows the personal space; the notes one is a long
// list with a filter, to see that a hidden screen keeps its scroll position and its state.

function TodoStandIn({ visible }: TodoScreenProps) {
  const space = usePersonalSpaceContext();
  return (
    <section aria-label="todo stand-in" style={{ padding: 20 }}>
      <AccountButton />
      <p data-testid="space">{`${space.status} ${space.collectionId ?? ''} ${space.todoDocId ?? ''}`}</p>
      <p>{`visible: ${visible}`}</p>
    </section>
  );
}

function NotesStandIn({ visible }: NotesScreenProps) {
  const [filter, setFilter] = useState('');
  return (
    <section
      aria-label="notes stand-in"
      style={{ display: 'flex', flexDirection: 'column', minHeight: 0, flex: 1 }}
    >
      <input
        aria-label="filter"
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      <p>{`visible: ${visible}`}</p>
      <ul data-testid="notes-list" style={{ overflowY: 'auto', flex: 1, margin: 0 }}>
        {Array.from({ length: 200 }, (_, index) => (
          <li key={index} style={{ height: 40 }}>{`note ${index}`}</li>
        ))}
      </ul>
    </section>
  );
}

createRoot(document.getElementById('root')!).render(
  <Root gate={<AuthenticationGate screens={{ todo: TodoStandIn, notes: NotesStandIn }} />} />,
);
