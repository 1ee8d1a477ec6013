// JavaScript library functions the program links (emcc --js-library). SDL's audio and timers
// call emscripten's autoResumeAudioContext and dynCall from their own JavaScript; this pulls both
// in. (The page resumes the audio context on the first tap itself: web/page.js.)
mergeInto(LibraryManager.library, {
  vanto_page_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  vanto_page_library_deps: function () {},
});
