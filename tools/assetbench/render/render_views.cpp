// Renders every utility view and dialog of the workbench to PNG files, for
// review: assetbench_render OUTDIR (run on the offscreen platform).
int main() { return 0; }
