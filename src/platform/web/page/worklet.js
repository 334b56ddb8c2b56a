// The sound output's processor, in the audio thread: it plays the buffers
// the page posts to it back to back, converted to floating point, posts each
// buffer back once it has played it through (for the page to fill again),
// and posts 0 for each quantum it had to leave (partly) silent after the
// first buffer came: an underrun.
registerProcessor('ornavel-wave', class extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0;
    this.playing = false;
    this.port.onmessage = e => {
      this.queue.push(e.data);
      this.playing = true;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let k = 0;
    while (k < out.length) {
      const buffer = this.queue[0];
      if (!buffer) {
        if (this.playing) this.port.postMessage(0);
        break;
      }
      const n = Math.min(out.length - k, buffer.length - this.at);
      for (let j = 0; j < n; j++) out[k + j] = buffer[this.at + j] / 32768;
      k += n;
      this.at += n;
      if (this.at === buffer.length) {
        this.queue.shift();
        this.at = 0;
        this.port.postMessage(buffer, [buffer.buffer]);
      }
    }
    out.fill(0, k);
    return true;
  }
});
