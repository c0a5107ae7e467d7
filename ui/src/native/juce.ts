// The page side of the web view's native channel. The native layer injects window.__JUCE__
// before any page script runs; every call and every event of the page passes through here.
//
// Calls travel as the event "__juce__invoke" {name, params, resultId}; the native side answers
// each exactly once with "__juce__complete" {promiseId, result}.

export interface JuceBackend {
  addEventListener(name: string, listener: (payload: unknown) => void): unknown;
  removeEventListener(token: unknown): void;
  emitEvent(name: string, payload: unknown): void;
  emitByBackend(name: string, jsonText: string): void;
}

export interface JuceGlobal {
  initialisationData?: Record<string, unknown>;
  backend?: JuceBackend;
}

export type NativeCall = (...params: unknown[]) => Promise<unknown>;

const INVOKE_EVENT = "__juce__invoke";
const COMPLETE_EVENT = "__juce__complete";
const FUNCTIONS_KEY = "__juce__functions";

interface CompletePayload {
  promiseId: number;
  result: unknown;
}

export class JuceChannel {
  private readonly pending = new Map<number, (result: unknown) => void>();
  private nextPromiseId = 0;
  private completeToken: unknown = null;

  constructor(private readonly juce: JuceGlobal | undefined) {}

  /** True when a native side is there to answer; without one, calls resolve to undefined. */
  get isConnected(): boolean {
    return this.juce?.backend !== undefined;
  }

  /** The value stored under a key of the initialisation data: the only element of its list. */
  initialisationValue(name: string): unknown {
    const value = this.juce?.initialisationData?.[name];
    return Array.isArray(value) ? value[0] : undefined;
  }

  /** The names of the native functions the native side registered. */
  functionNames(): string[] {
    const names = this.juce?.initialisationData?.[FUNCTIONS_KEY];
    return Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : [];
  }

  getNativeFunction(name: string): NativeCall {
    return (...params: unknown[]) => this.invoke(name, params);
  }

  /** Listens to a native event; returns the function that stops listening. */
  addEventListener<T = unknown>(name: string, listener: (payload: T) => void): () => void {
    const backend = this.juce?.backend;
    if (!backend) return () => {};
    const token = backend.addEventListener(name, (payload) => listener(payload as T));
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      backend.removeEventListener(token);
    };
  }

  emitEvent(name: string, payload: unknown): void {
    this.juce?.backend?.emitEvent(name, payload);
  }

  private invoke(name: string, params: unknown[]): Promise<unknown> {
    const backend = this.juce?.backend;
    if (!backend) return Promise.resolve(undefined);
    this.listenForCompletions(backend);
    const promiseId = this.nextPromiseId++;
    return new Promise((resolve) => {
      this.pending.set(promiseId, resolve);
      backend.emitEvent(INVOKE_EVENT, { name, params, resultId: promiseId });
    });
  }

  private listenForCompletions(backend: JuceBackend): void {
    if (this.completeToken !== null) return;
    this.completeToken = backend.addEventListener(COMPLETE_EVENT, (payload) => {
      const { promiseId, result } = (payload ?? {}) as Partial<CompletePayload>;
      if (typeof promiseId !== "number") return;
      const resolve = this.pending.get(promiseId);
      if (!resolve) return;
      this.pending.delete(promiseId);
      resolve(result);
    });
  }
}

let defaultChannel: JuceChannel | null = null;

/** The channel over the window's injected __JUCE__ object. */
export function juceChannel(): JuceChannel {
  if (!defaultChannel) {
    const juce = (globalThis as { __JUCE__?: JuceGlobal }).__JUCE__;
    defaultChannel = new JuceChannel(juce);
  }
  return defaultChannel;
}

export function getNativeFunction(name: string): NativeCall {
  return juceChannel().getNativeFunction(name);
}

export function addNativeEventListener<T = unknown>(name: string, listener: (payload: T) => void): () => void {
  return juceChannel().addEventListener(name, listener);
}
