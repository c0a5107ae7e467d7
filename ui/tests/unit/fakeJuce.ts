// An in-memory stand-in for the injected window.__JUCE__ object: records what the page emits and
// lets a test answer calls and push events as the native side would.
import type { JuceGlobal } from "../../src/native/juce";

export interface Invocation {
  name: string;
  params: unknown[];
  resultId: number;
}

export class FakeJuce implements JuceGlobal {
  initialisationData: Record<string, unknown> = {};
  readonly emitted: Array<{ name: string; payload: unknown }> = [];
  readonly invocations: Invocation[] = [];
  private listeners = new Map<number, { name: string; fn: (payload: unknown) => void }>();
  private nextToken = 1;
  /** Answers a call at once when set; otherwise the test completes it with complete(). */
  autoAnswer: ((name: string, params: unknown[]) => unknown) | null = null;

  readonly backend = {
    addEventListener: (name: string, fn: (payload: unknown) => void) => {
      const token = this.nextToken++;
      this.listeners.set(token, { name, fn });
      return token;
    },
    removeEventListener: (token: unknown) => {
      this.listeners.delete(token as number);
    },
    emitEvent: (name: string, payload: unknown) => {
      this.emitted.push({ name, payload });
      if (name === "__juce__invoke") {
        const call = payload as Invocation;
        this.invocations.push(call);
        if (this.autoAnswer) this.complete(call.resultId, this.autoAnswer(call.name, call.params));
      }
    },
    emitByBackend: (name: string, jsonText: string) => this.dispatch(name, JSON.parse(jsonText)),
  };

  constructor(init: Record<string, unknown> = {}) {
    for (const [key, value] of Object.entries(init)) this.initialisationData[key] = [value];
  }

  /** Sends an event the way the native side does: as JSON text through the backend. */
  send(name: string, payload: unknown): void {
    this.backend.emitByBackend(name, JSON.stringify(payload));
  }

  complete(promiseId: number, result: unknown): void {
    this.send("__juce__complete", { promiseId, result });
  }

  listenerCount(name: string): number {
    return [...this.listeners.values()].filter((l) => l.name === name).length;
  }

  callsOf(name: string): unknown[][] {
    return this.invocations.filter((c) => c.name === name).map((c) => c.params);
  }

  private dispatch(name: string, payload: unknown): void {
    for (const l of [...this.listeners.values()]) if (l.name === name) l.fn(payload);
  }
}
