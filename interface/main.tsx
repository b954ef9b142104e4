import { createRoot } from 'react-dom/client';

// Placeholder entry until the interface's root component lands.
const root = document.getElementById('root');
if (root) createRoot(root).render(<p>Tarn</p>);
