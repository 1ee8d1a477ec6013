// JavaScript library functions the program links (emcc --js-library). SDL's audio and timers
// call emscripten's autoResumeAudioContext (the audio context resumes on the first tap, click or
// key, as browsers require) and dynCall from their own JavaScript; this pulls both in.
mergeInto(LibraryManager.library, {
  vanto_page_library_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  vanto_page_library_deps: function () {},
});
