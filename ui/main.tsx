import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./theme/index.css";

function App() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-background text-foreground">
      <h1 className="text-lg font-semibold" data-testid="product-title">
        Kellenglanz
      </h1>
    </main>
  );
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
