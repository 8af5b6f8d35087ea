// The speaker's last stage: plays the samples the program renders, in order, a fixed margin
// after their time (a held tone may come ahead of it), and, while the page's trace goes to the
// console, reports the edges of the tones it plays (where the wave starts from silence and
// where it falls silent, by stream sample and by the frame it was played at).
const RATE = 48000;

class WhirlbeakSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];          // {first, now, samples}
    this.head = 0;            // next sample of queue[0]
    this.buffered = 0;
    this.now = null;          // the page's present moment, a stream sample, at frame nowFrame
    this.nowFrame = 0;
    this.margin = sampleRate * 0.07;
    this.playing = false;
    this.muted = false;
    this.underruns = 0;
    this.dropped = 0;
    this.sounding = null;     // unknown until the first sample
    this.partial = false;
    this.zeros = 0;
    this.crossings = 0;
    this.lastSign = 0;
    this.offAt = null;
    this.edges = [];
    this.watching = false;    // the edges are looked for only while the trace is read
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.mute !== undefined) this.muted = m.mute;
      if (m.watch !== undefined) this.watching = m.watch;
      if (m.flush) {  // the context was suspended: what was queued is stale
        this.queue = [];
        this.head = 0;
        this.buffered = 0;
        this.playing = false;
        this.now = null;
      }
      if (m.samples) {
        this.queue.push(m);
        this.buffered += m.samples.length;
        this.now = m.now;
        this.nowFrame = currentFrame;
      }
    };
  }

  // One played sample: the edges of the tones. A tone already under way when the stream
  // began has no edges of its own and is not reported.
  watch(v, index, frame) {
    const sign = v > 0 ? 1 : v < 0 ? -1 : 0;
    if (this.sounding === null) {
      this.sounding = sign !== 0;
      this.partial = this.sounding;
      this.lastSign = sign;
      return;
    }
    if (sign === 0) {
      if (this.sounding && ++this.zeros === 1) this.offAt = [index, frame];
      if (this.sounding && this.zeros >= RATE / 1000) {
        this.sounding = false;
        if (!this.partial) {
          this.edges.push({ kind: 'off', sample: this.offAt[0], frame: this.offAt[1],
                            crossings: this.crossings });
        }
        this.partial = false;
      }
      return;
    }
    this.zeros = 0;
    if (!this.sounding) {
      this.sounding = true;
      this.crossings = 0;
      this.lastSign = sign;
      this.edges.push({ kind: 'on', sample: index, frame: frame });
    } else if (sign !== this.lastSign) {
      this.crossings++;
      this.lastSign = sign;
    }
  }

  // How far the queue reaches back from the page's present moment: what is queued, less what
  // is ahead of its time.
  behind() {
    if (this.queue.length === 0 || this.now === null) return this.buffered;
    const head = this.queue[0].first + this.head;
    return Math.min(this.buffered, this.now + (currentFrame - this.nowFrame) - head);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    out.fill(0);
    if (!this.playing && this.behind() >= this.margin) this.playing = true;
    // Far behind by more than the margin (the clocks drifted, or a stall was made up): drop
    // what is old.
    while (this.behind() > 3 * this.margin && this.queue.length > 1) {
      const c = this.queue.shift();
      this.buffered -= c.samples.length - this.head;
      this.dropped += c.samples.length - this.head;
      this.head = 0;
    }
    if (this.playing) {
      for (let i = 0; i < out.length; i++) {
        if (this.queue.length === 0) {
          this.playing = false;
          this.underruns++;
          break;
        }
        const c = this.queue[0];
        const v = c.samples[this.head];
        if (this.watching) this.watch(v, c.first + this.head, currentFrame + i);
        if (!this.muted) out[i] = v / 32768;
        this.buffered--;
        if (++this.head === c.samples.length) {
          this.queue.shift();
          this.head = 0;
        }
      }
    }
    if (this.edges.length) {
      this.port.postMessage({ edges: this.edges, underruns: this.underruns, dropped: this.dropped });
      this.edges = [];
    }
    return true;
  }
}

registerProcessor('whirlbeak-speaker', WhirlbeakSpeaker);
