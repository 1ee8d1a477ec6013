// The page around the program: the canvas fills the viewport (the program sizes its pixels by
// devicePixelRatio), the console gets the program's output, audio starts on the first tap.
(function () {
  "use strict";
  var canvas = document.getElementById("canvas");
  var status = document.getElementById("status");
  var program = "vanto";

  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  // No page scrolling, pinch zoom or double-tap zoom: every touch belongs to the game.
  ["touchstart", "touchmove", "touchend", "gesturestart"].forEach(function (type) {
    document.addEventListener(type, function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });
  });

  // Browsers let a page start audio only in answer to a gesture. emscripten's own resume
  // (autoResumeAudioContext) listens for touchstart, which does not count as one in Chromium: a
  // touch counts when it ends. So SDL's audio context is also resumed on touchend and pointerup.
  function resumeAudio() {
    var sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  ["touchend", "pointerup", "keydown", "mousedown"].forEach(function (t) {
    window.addEventListener(t, resumeAudio, true);
  });

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: function (text) {
      status.textContent = text;
      status.className = text ? "" : "hidden";
    },
    onAbort: function (what) { console.error("vanto: aborted: " + what); status.textContent = "Stopped: " + what; status.className = ""; },
    onRuntimeInitialized: function () { status.className = "hidden"; canvas.focus(); },
  };
  var script = document.createElement("script");
  script.src = program + ".js";
  script.async = true;
  document.body.appendChild(script);
})();
