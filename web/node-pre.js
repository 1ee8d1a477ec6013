// Runs inside vanto-node (the browser build's program for node, with the host's files: NODERAWFS)
// before main(): the program sees the host's VANTO_DATA_DIR, VANTO_FONT_DIR, HOME and TMPDIR, so that its
// stores and fonts are where a native build's would be.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ["VANTO_DATA_DIR", "VANTO_FONT_DIR", "HOME", "XDG_DATA_HOME", "TMPDIR"].forEach(function (name) {
    if (process.env[name]) ENV[name] = process.env[name];
  });
});
