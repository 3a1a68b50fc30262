import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./theme/index.css";
import { AppRoot } from "./screens/frame/AppRoot";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
