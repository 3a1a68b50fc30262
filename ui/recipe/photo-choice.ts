// A chosen picture begins its preparation at once, while the member goes on
// filling in the form; saving waits for the same preparation (and reports
// its failure). The drawing code is loaded only now, not with the first script.
import type { PhotoKind } from "./photo-sizes";

export function beginPreparing(file: File, kind: PhotoKind): void {
  void import("./photo-canvas").then(({ preparePhoto }) => preparePhoto(file, kind)).catch(() => {});
}
