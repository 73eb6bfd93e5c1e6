// Page side of the command bridge: window.__TAURI_INTERNALS__.invoke(cmd, args = {}, options).
// A call travels as a request event to the bridge's relay, which lives in a script world of its
// own; the answer comes back as a response event carrying the call's id.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TAURI_INTERNALS__')) return;

  const REQUEST_EVENT = '@REQUEST_EVENT@';
  const RESPONSE_EVENT = '@RESPONSE_EVENT@';

  // Page scripts run after this one and may replace globals; keep the originals we rely on.
  const uncurry = (f) => Function.prototype.call.bind(f);
  const dispatchEvent = uncurry(EventTarget.prototype.dispatchEvent);
  const addEventListener = uncurry(EventTarget.prototype.addEventListener);
  const stopImmediatePropagation = uncurry(Event.prototype.stopImmediatePropagation);
  const eventDetail = uncurry(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const getRandomValues = uncurry(Crypto.prototype.getRandomValues);
  const arrayBufferByteLength =
      uncurry(Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get);
  const toStringTag = uncurry(Object.prototype.toString);
  const numberToString = uncurry(Number.prototype.toString);
  const isView = ArrayBuffer.isView;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fromCharCode = String.fromCharCode;
  const toBase64 = btoa;
  const cryptoObject = crypto;
  const CustomEventClass = CustomEvent;
  const PromiseClass = Promise;
  const Uint8ArrayClass = Uint8Array;
  const Uint32ArrayClass = Uint32Array;
  const StringFunction = String;

  // Calls waiting for their answer, by id. Ids are random so that no other script can guess one.
  const pending = Object.create(null);

  const newId = () => {
    const words = new Uint32ArrayClass(4);
    getRandomValues(cryptoObject, words);
    let id = '';
    for (let i = 0; i < words.length; i++) id += numberToString(words[i], 16) + '-';
    return id;
  };

  const bytesOf = (args) => {
    if (toStringTag(args) === '[object ArrayBuffer]') {
      return new Uint8ArrayClass(args, 0, arrayBufferByteLength(args));
    }
    if (isView(args)) return new Uint8ArrayClass(args.buffer, args.byteOffset, args.byteLength);
    return null;
  };

  const base64Of = (bytes) => {
    let binary = '';
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return toBase64(binary);
  };

  addEventListener(window, RESPONSE_EVENT, (event) => {
    // Answers are for this script only; other listeners never see them.
    stopImmediatePropagation(event);
    const detail = eventDetail(event);
    if (typeof detail !== 'string') return;
    let response;
    try {
      response = parse(detail);
    } catch (_) {
      return;
    }
    const id = response && response.id;
    if (typeof id !== 'string' || !(id in pending)) return;
    const call = pending[id];
    delete pending[id];
    const answer = response.answer;
    if (answer && answer.ok === true) {
      call.resolve(answer.value);
    } else {
      call.reject(answer ? answer.error : 'no answer');
    }
  }, true);

  const invoke = (cmd, args = {}, options) => {
    void options;
    return new PromiseClass((resolve, reject) => {
      const id = newId();
      let request;
      try {
        const bytes = bytesOf(args);
        request = bytes !== null
            ? stringify({id, cmd: StringFunction(cmd), kind: 'bytes', payload: base64Of(bytes)})
            : stringify({id, cmd: StringFunction(cmd), kind: 'json', payload: args});
      } catch (error) {
        reject(error);
        return;
      }
      pending[id] = {resolve, reject};
      dispatchEvent(window, new CustomEventClass(REQUEST_EVENT, {detail: request}));
    });
  };

  Object.defineProperty(window, '__TAURI_INTERNALS__', {
    value: Object.freeze({invoke}),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
