// Runs inside the program's module before main(): the page's file system and its console.
//  /data   the player's stores (settings.db, secure/), an IndexedDB file system: loaded before
//          main() starts, written back after every store write (Module.vantoSyncStore) and when
//          the page is hidden or closed.
//  /fonts  the fonts, from vanto.data.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.VANTO_DATA_DIR = "/data";
  ENV.VANTO_FONT_DIR = "/fonts";
  FS.mkdir("/data");
  if (typeof window === "undefined" || typeof indexedDB === "undefined") return;  // node: memory only
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("vanto-data");
  FS.syncfs(true, function (err) {
    if (err) console.error("vanto: the stored data could not be loaded: " + err);
    removeRunDependency("vanto-data");
  });
  // One write-back at a time; a write during one is written by the next.
  var syncing = false, again = false;
  Module.vantoSyncStore = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error("vanto: the stored data could not be written: " + err);
      if (again) { again = false; Module.vantoSyncStore(); }
      else if (Module.onVantoStoreSynced) Module.onVantoStoreSynced();
    });
  };
  window.addEventListener("pagehide", function () { Module.vantoSyncStore(); });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") Module.vantoSyncStore();
  });
});
