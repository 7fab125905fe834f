// The page's picture: each presented screen uploaded at its own size and scaled by the GPU (WebGL:
// nearest at whole multiples, sharp-bilinear for a fill); where WebGL is missing or only emulated in
// software, the 2D canvas holds the screen at its own size and the browser's compositor scales it.
// Screens presented faster than the display are queued, so each one is shown for at least one
// animation frame, in order.
// SPDX-License-Identifier: GPL-2.0-or-later
//
// Module.vantoriskPicture
// Called by the program (calls.txt): present, setPlace.
// Called by the page's other scripts: drained, tryWebGL, onPainted (set by page.js).
// Read by the tests: pixels, kind, and window.vantoriskCanvas ('webgl' or '2d') if a test sets it.
Module.vantoriskPicture = (function () {
  const p = {
    kind: '',  // 'webgl' or '2d', chosen at the first frame (tryWebGL may then turn '2d' to 'webgl')
    queue: [],  // screens waiting for an animation frame: { rgba, width, height, first, end }
    paintedSince: false,  // a screen was painted since the last animation frame began
    looping: false,
    drainWaiters: [],
    width: 0,  // the last painted screen's size
    height: 0,
    place: null,  // { left, top, cssWidth, cssHeight, width, height } from the page's fit; width 0: the screen's own size
    // ?canvas=webgl or ?canvas=2d chooses the path whatever the browser offers (the tests try both).
    wanted: (/[?&]canvas=(webgl|2d)(&|$)/.exec(location.search) || [])[1] || window.vantoriskCanvas || '',
    onPainted: null,  // called after each presented screen is painted
  };

  function canvas() {
    return document.getElementById('screen');
  }

  // Each output pixel shows the screen blown up by whole factors (`prescale`, per axis), then the
  // last fraction blended linearly: only pixels within half a blown pixel of a screen pixel's edge mix.
  const kVertex = 'attribute vec2 corner; varying vec2 at;\n' +
    'void main() { at = vec2(corner.x, 1.0 - corner.y); gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }';
  const kFragment = 'precision highp float; uniform sampler2D screen; uniform vec2 size; uniform vec2 prescale;\n' +
    'varying vec2 at;\n' +
    'void main() {\n' +
    '  vec2 texel = at * size;\n' +
    '  vec2 offset = fract(texel) - 0.5;\n' +
    '  vec2 edge = 0.5 - 0.5 / prescale;\n' +
    '  vec2 blend = (offset - clamp(offset, -edge, edge)) * prescale + 0.5;\n' +
    '  gl_FragColor = texture2D(screen, (floor(texel) + blend) / size);\n' +
    '}';

  let gl = null, program = null, uniforms = null, texture = null, textureWidth = 0, textureHeight = 0;

  const kAttributes = { alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
    preserveDrawingBuffer: false };

  // Whether the browser's WebGL is drawn by the processor (a software rasteriser): it then costs
  // far more than the 2D canvas. Asked of a canvas of its own, since a canvas keeps its first kind.
  function webGLInSoftware() {
    const probe = document.createElement('canvas').getContext('webgl', { failIfMajorPerformanceCaveat: true });
    if (!probe) return true;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
    const lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(renderer);
  }

  // A software WebGL is taken only when asked for.
  function startWebGL(target, evenInSoftware) {
    if (!evenInSoftware && webGLInSoftware()) return false;
    const context = target.getContext('webgl', kAttributes);
    if (!context) return false;
    const shader = (type, text) => {
      const s = context.createShader(type);
      context.shaderSource(s, text);
      context.compileShader(s);
      return s;
    };
    program = context.createProgram();
    context.attachShader(program, shader(context.VERTEX_SHADER, kVertex));
    context.attachShader(program, shader(context.FRAGMENT_SHADER, kFragment));
    context.linkProgram(program);
    if (!context.getProgramParameter(program, context.LINK_STATUS)) return false;
    context.useProgram(program);
    uniforms = { size: context.getUniformLocation(program, 'size'), prescale: context.getUniformLocation(program, 'prescale') };
    const corners = context.createBuffer();
    context.bindBuffer(context.ARRAY_BUFFER, corners);
    context.bufferData(context.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), context.STATIC_DRAW);
    const corner = context.getAttribLocation(program, 'corner');
    context.enableVertexAttribArray(corner);
    context.vertexAttribPointer(corner, 2, context.FLOAT, false, 0, 0);
    texture = context.createTexture();
    context.bindTexture(context.TEXTURE_2D, texture);
    context.texParameteri(context.TEXTURE_2D, context.TEXTURE_WRAP_S, context.CLAMP_TO_EDGE);
    context.texParameteri(context.TEXTURE_2D, context.TEXTURE_WRAP_T, context.CLAMP_TO_EDGE);
    context.pixelStorei(context.UNPACK_ALIGNMENT, 4);
    gl = context;
    return true;
  }

  // Where no path was asked for, the 2D canvas draws the first screens, and WebGL takes over after the
  // first frame if a GPU draws it (tryWebGL): probing WebGL holds the main thread and the GPU's process
  // for milliseconds, which at the start would hold back the first frame.
  function start() {
    const target = canvas();
    if (!target) return false;
    if (!p.kind) p.kind = p.wanted === 'webgl' && startWebGL(target, true) ? 'webgl' : '2d';
    return true;
  }

  // WebGL in place of the 2D canvas where nothing was asked for and a GPU draws it: a fresh canvas
  // takes the first one's place (a canvas keeps its first kind), the focus and the last screen with it.
  p.tryWebGL = function () {
    const shown = canvas();
    if (p.wanted || p.kind !== '2d' || !shown || webGLInSoftware()) return;
    const next = shown.cloneNode(false);
    if (!startWebGL(next, true)) return;
    const screen = p.width ? shown.getContext('2d').getImageData(0, 0, p.width, p.height).data : null;
    const focused = document.activeElement === shown;
    shown.replaceWith(next);
    if (focused) next.focus({ preventScroll: true });
    p.kind = 'webgl';
    if (!screen) return;
    upload(new Uint8Array(screen.buffer, screen.byteOffset, screen.byteLength), p.width, p.height, 0, p.height);
    draw();
  };

  // The canvas's size in device pixels and its box in CSS pixels, for a screen of this size.
  function geometry(width, height) {
    const place = p.place;
    if (place && place.width > 0) return place;
    const area = document.getElementById('game');
    const left = Math.max(0, ((area ? area.clientWidth : width) - width) / 2);
    const top = Math.max(0, ((area ? area.clientHeight : height) - height) / 2);
    return { left, top, cssWidth: width, cssHeight: height, width, height };
  }

  // The canvas holds `width` x `height` pixels, shown as the box says; true when it had to be
  // resized, which clears it.
  function fitCanvas(target, box, width, height, rendering) {
    let resized = false;
    if (target.width !== width || target.height !== height) {
      target.width = width;
      target.height = height;
      resized = true;
    }
    const style = target.style;
    const css = [box.left + 'px', box.top + 'px', box.cssWidth + 'px', box.cssHeight + 'px'];
    if (style.left !== css[0]) style.left = css[0];
    if (style.top !== css[1]) style.top = css[1];
    if (style.width !== css[2]) style.width = css[2];
    if (style.height !== css[3]) style.height = css[3];
    if (style.imageRendering !== rendering) style.imageRendering = rendering;
    return resized;
  }

  // Draws the screen last uploaded onto the canvas, scaled to it. The 2D canvas keeps the screen
  // itself: `rgba`, when given, holds a new one whose rows `first` to `end` changed.
  function draw(rgba = null, first = 0, end = p.height) {
    const target = canvas();
    const box = geometry(p.width, p.height);
    if (p.kind === 'webgl') {
      const across = Math.max(1, Math.floor(box.width / p.width)), down = Math.max(1, Math.floor(box.height / p.height));
      const whole = across * p.width === box.width && down * p.height === box.height;
      fitCanvas(target, box, box.width, box.height, 'pixelated');
      const filter = whole ? gl.NEAREST : gl.LINEAR;
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.viewport(0, 0, box.width, box.height);
      gl.uniform2f(uniforms.size, p.width, p.height);
      gl.uniform2f(uniforms.prescale, across, down);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      return;
    }
    // Departure: without a GPU a fill is scaled by the nearest pixel, not sharp-bilinear. The browser
    // copies every pixel of a changed canvas, so one holding the screen blown up by whole factors (for
    // the compositor to blend only the last fraction) cost up to half as much again a frame as one
    // holding the screen; the nearest pixel keeps each block solid, uneven by a device pixel at most.
    if (fitCanvas(target, box, p.width, p.height, 'pixelated')) {
      first = 0;
      end = p.height;
    }
    if (!rgba || first >= end) return;
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, p.width * p.height * 4);
    target.getContext('2d').putImageData(new ImageData(pixels, p.width, p.height), 0, 0, 0, first, p.width, end - first);
  }

  // The screen's rows `first` to `end` into the texture, all of it when the texture is of another size.
  function upload(rgba, width, height, first, end) {
    if (width !== textureWidth || height !== textureHeight) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      textureWidth = width;
      textureHeight = height;
    } else if (first < end) {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, end - first, gl.RGBA, gl.UNSIGNED_BYTE,
        rgba.subarray(first * width * 4, end * width * 4));
    }
  }

  // `inFrame`: painted by an animation frame's callback, so shown by that frame. Only the rows
  // `first` to `end` differ from the screen painted before.
  function paint(rgba, width, height, first, end, inFrame) {
    if (!start()) return;
    if (width !== p.width || height !== p.height) {
      first = 0;
      end = height;
    }
    if (p.kind === 'webgl') upload(rgba, width, height, first, end);
    p.width = width;
    p.height = height;
    if (p.kind === 'webgl') draw();
    else draw(rgba, first, end);
    if (!inFrame) {
      p.paintedSince = true;
      loop();  // the next animation frame shows it and lets the next screen be painted
    }
    if (p.onPainted) p.onPainted(canvas());
  }

  function settle() {
    if (p.queue.length) return;
    const waiters = p.drainWaiters;
    p.drainWaiters = [];
    for (const resolve of waiters) resolve();
  }

  // At each animation frame the oldest queued screen is painted, unless one was painted since the
  // last frame: this frame shows that one. The loop stops when nothing is left, so an idle page draws nothing.
  function onAnimationFrame() {
    p.looping = false;
    const held = p.paintedSince;
    p.paintedSince = false;
    if (!held && p.queue.length) {
      const next = p.queue.shift();
      paint(next.rgba, next.width, next.height, next.first, next.end, true);
    }
    if (p.queue.length) loop();
    settle();
  }

  function loop() {
    if (p.looping) return;
    p.looping = true;
    requestAnimationFrame(onAnimationFrame);
  }

  // A presented screen, `width` x `height` RGBA bytes (a view the caller may reuse at once), whose
  // rows `first` to `end` differ from the one presented before: painted now when the canvas has
  // shown the last one for an animation frame already, else queued.
  p.present = function (rgba, width, height, first = 0, end = height) {
    if (!p.paintedSince && !p.queue.length) paint(rgba, width, height, first, end, false);
    else {
      p.queue.push({ rgba: rgba.slice(), width, height, first, end });
      loop();
    }
  };

  // The page's fit for the picture (device pixels and CSS pixels; `width` 0 for the screen's own
  // size); the last screen is drawn again to it.
  p.setPlace = function (place) {
    p.place = place;
    if (p.width && start()) draw();
  };

  // Resolves once every queued screen has been painted.
  p.drained = function () {
    if (!p.queue.length) return Promise.resolve();
    return new Promise((resolve) => p.drainWaiters.push(resolve));
  };

  // The canvas's own pixels, top row first: { width, height, data } (RGBA); on the 2D path the
  // screen itself, which the compositor scales on the way to the page.
  p.pixels = function () {
    const target = canvas();
    if (p.kind === 'webgl' && p.width) {
      draw();  // read in the same task as the drawing, which the canvas does not keep
      const data = new Uint8ClampedArray(target.width * target.height * 4);
      gl.readPixels(0, 0, target.width, target.height, gl.RGBA, gl.UNSIGNED_BYTE, data);
      const row = target.width * 4, flipped = new Uint8ClampedArray(data.length);
      for (let y = 0; y < target.height; ++y)
        flipped.set(data.subarray((target.height - 1 - y) * row, (target.height - y) * row), y * row);
      return { width: target.width, height: target.height, data: flipped };
    }
    if (!p.kind || !p.width) return { width: target.width, height: target.height, data: new Uint8ClampedArray(target.width * target.height * 4) };
    return { width: target.width, height: target.height,
      data: target.getContext('2d').getImageData(0, 0, target.width, target.height).data };
  };

  return p;
})();
