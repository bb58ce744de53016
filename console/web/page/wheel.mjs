// The wheel's turns as the notches the program takes, a line each. A
// mouse wheel's notch comes as one event of 53 to 120 pixels (or 3 lines),
// whatever the browser; a fast turn may bring several notches in one
// event; a touchpad sends small deltas that add up.

export const kNotchPx = 120;     // a notch's worth in one event
export const kSmallStepPx = 48;  // below this an event is a touchpad's, and adds up to one line per this
const kUnitPx = [1, 40, 120];    // WheelEvent.deltaMode: pixels, lines (3 to a notch), pages (a notch each)

export class WheelNotches {
  constructor() {
    this.rest = 0;  // a touchpad's pixels not yet a line
  }

  // The notches one wheel event makes, > 0 down the document.
  take(deltaY, deltaMode) {
    const px = deltaY * (kUnitPx[deltaMode] ?? 1);
    if (!Number.isFinite(px) || px === 0) return 0;
    if (Math.abs(px) >= kSmallStepPx) {
      this.rest = 0;
      return Math.sign(px) * Math.max(1, Math.round(Math.abs(px) / kNotchPx));
    }
    if (Math.sign(px) !== Math.sign(this.rest)) this.rest = 0;
    this.rest += px;
    const notches = Math.trunc(this.rest / kSmallStepPx) || 0;  // never -0
    this.rest -= notches * kSmallStepPx;
    return notches;
  }
}
